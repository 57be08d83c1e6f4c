#include "ambvst/audio_thread.h"

namespace ambvst {

thread_local bool audioThread = false;

} // namespace ambvst
