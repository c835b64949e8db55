// The two real-time tiers of playback.
//
// The device callback (SDL's thread, audio/internal/PlaybackDevice) runs no program code and
// takes no lock, allocates nothing and makes no system call.
//
// The render thread (the audio layer's own thread) keeps each playing channel rendered ahead of
// the device. CORVANEL_AUDIO_THREAD marks a function called there (an export may call the same
// function on another thread): in the steady state it allocates nothing, makes no system call
// and takes no lock another thread holds for long. A change of the controls may cost it more
// once, never an allocation.
#pragma once

#define CORVANEL_AUDIO_THREAD
