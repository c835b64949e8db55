#pragma once
// The A–B loop's two points as the window sets them, in seconds of the source, and the rules
// of its two buttons. Pure; UI thread.
//  - A puts the start where playback is and forgets B; pressed while a loop is set, it clears
//    the loop instead.
//  - B puts the end where playback is; without A the loop starts at the song's start. A B
//    not after A (by at least kMinLoopSeconds) is not taken.
// The loop plays only once both are set (Looping()).

#include <optional>

inline constexpr double kMinLoopSeconds = 0.1;

class LoopPoints {
  public:
    void PressA(double playingSeconds);
    // False when B was not taken.
    bool PressB(double playingSeconds);
    void Clear() { *this = LoopPoints(); }

    std::optional<double> A() const { return FA; }
    std::optional<double> B() const { return FB; }
    bool Looping() const { return FA && FB; }

  private:
    std::optional<double> FA, FB;
};
