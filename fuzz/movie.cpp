// The movie reader (libavformat and libavcodec on the player's worker, the conversion of its
// pictures): whatever the bytes claim, the player opens or refuses them, and playing them to
// the end, or for at most 20 s of movie time on a clock stepped by 0.1 s, ends without a crash
// or a hang.
#include <memory>

#include "FuzzSupport.h"
#include "host/Clock.h"
#include "host/MoviePlayer.h"
#include "host/RunLoop.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gxfuzz::quietLog();
  setenv("ALSOFT_DRIVERS", "null", 0);
  gxfuzz::MemoryFile file(data, size);
  host::FixedStepClock clock(100'000);
  host::setClock(&clock);
  host::MoviePlayer::setDecoderCatchUp(true);
  {
    bool ended = false;
    host::MoviePlayer player(file.path(), host::MovieSourceType::File);
    player.setPlaybackDidFinish([&](host::MoviePlaybackState) { ended = true; });
    player.setFrame({0, 0, 64, 48});
    player.play();
    for (int step = 0; step < 200 && !ended && !player.hasFailed(); ++step) {
      clock.advance();
      player.update(clock.nowMicros(), 64, 48, 1);
      host::RunLoop::main().runOnce();
      if (step == 5) player.setCurrentPlaybackTime(0.25);
    }
  }
  host::RunLoop::main().runOnce();  // what the player posted, to nobody now
  host::MoviePlayer::setDecoderCatchUp(false);
  host::setClock(nullptr);
  return 0;
}
