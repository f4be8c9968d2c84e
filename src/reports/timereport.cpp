#include "timereport.h"
