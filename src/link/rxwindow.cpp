#include "rxwindow.h"
