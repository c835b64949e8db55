#pragma once
// The file name under which a WAV encoder writes to this process's descriptor 1 itself. It is
// never opened by name: after `>&-` the name would lead to whatever file took descriptor 1.
namespace corvanel::audio {

inline constexpr const char* kStandardOutputPath = "/dev/stdout";

} // namespace corvanel::audio
