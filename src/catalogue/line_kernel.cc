#include "catalogue/line_kernel.h"

namespace listgen {

// The builds of the loop, one per instruction set, each in its own file.
namespace line_kernel_sse2 {
LineRun CreditLines(const LineKernelInput&, const char*, const char*, bool&);
}
#if defined(LISTGEN_WIDE_LINE_KERNELS)
namespace line_kernel_avx2 {
LineRun CreditLines(const LineKernelInput&, const char*, const char*, bool&);
}
namespace line_kernel_avx512 {
LineRun CreditLines(const LineKernelInput&, const char*, const char*, bool&);
}
#endif

LineKernel LineKernelFor(VectorCode code) {
#if defined(LISTGEN_WIDE_LINE_KERNELS)
  switch (code) {
    case VectorCode::kAvx2: return &line_kernel_avx2::CreditLines;
    case VectorCode::kAvx512: return &line_kernel_avx512::CreditLines;
    case VectorCode::kBaseline: break;
  }
#else
  (void)code;  // only the baseline is built for this processor
#endif
  return &line_kernel_sse2::CreditLines;
}

}  // namespace listgen
