#include "core/CallData.h"

namespace tellaro {

TCallData CallData;

} // namespace tellaro
