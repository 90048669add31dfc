// The scan's hot loop for processors with AVX-512 F, BW and VBMI2.
#define LISTGEN_LINE_KERNEL_NAMESPACE line_kernel_avx512
#include "catalogue/line_kernel_body.h"
