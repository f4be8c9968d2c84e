#include "typednumber.h"
