// The one entry the copies of the modules built for the X11 tests have
// beyond the shipped ones: it hands the editor the test's press clock (null
// gives the X server's times back).
#include "platform_x11/press_clock.h"

extern "C" __attribute__((visibility("default"))) void kor041UsePressClock(const PressClock* clock) {
    pressClock = clock;
}
