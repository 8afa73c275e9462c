// The quiet plotter's wgnuplot.exe: the agent starts it with the plot file, and it draws nothing.
int main() { return 0; }
