// The scan's hot loop for the baseline: SSE2 on x86-64, plain code elsewhere.
#define LISTGEN_LINE_KERNEL_NAMESPACE line_kernel_sse2
#include "catalogue/line_kernel_body.h"
