#include "support/LxLibError.h"
