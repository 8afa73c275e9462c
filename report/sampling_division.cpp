#include "sampling_division.h"
