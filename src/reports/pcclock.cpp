#include "pcclock.h"
