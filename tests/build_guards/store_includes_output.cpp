// Compiled as a unit of store/, which sits below output/: the include must
// fail, because store/ reaches only the headers of the layers it links.
#include "output/output_forms.h"
