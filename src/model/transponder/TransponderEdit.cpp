// Editing operations on the samples of a transponder.

#include "model/transponder/TransponderData.h"

namespace yuf {
} // namespace yuf
