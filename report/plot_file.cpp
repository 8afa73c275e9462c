#include "plot_file.h"
