#pragma once

// Asks the sound server for a record stream from the default source and closes it at once.
// A PulseAudio microphone has no device node to test, so the server's answer is the only test.
namespace MicrophoneAccessProbe {
// True only when the server refused for lack of access; an unreachable server or a missing
// source is not a refusal.
bool refused(int timeoutMs = 2000);
}
