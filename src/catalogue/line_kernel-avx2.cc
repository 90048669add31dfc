// The scan's hot loop for processors with AVX2, BMI1, BMI2 and POPCNT.
#define LISTGEN_LINE_KERNEL_NAMESPACE line_kernel_avx2
#include "catalogue/line_kernel_body.h"
