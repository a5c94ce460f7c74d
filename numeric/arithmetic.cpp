// Placeholder: the arithmetic lands with the numeric library.
#include "numeric/arithmetic.h"
