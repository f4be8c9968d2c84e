#include "dstfile.h"
