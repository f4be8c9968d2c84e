#include "timeentry.h"
