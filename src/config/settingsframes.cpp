#include "settingsframes.h"
