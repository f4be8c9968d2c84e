#include "dumpdecode.h"
