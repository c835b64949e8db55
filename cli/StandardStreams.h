#pragma once
// Descriptors 0, 1 and 2 held open for the whole run. A closed one (`>&-`) would otherwise be
// the next file opened, the input itself, and writing "standard output" would write over it;
// each closed one is taken by /dev/null at once and remembered as closed.
//
// Threads: on the main thread before any file is opened or thread started.
namespace corvanel::cli {

struct TStandardStreams {
    bool InputOpen = true;
    bool OutputOpen = true;
};

TStandardStreams HoldStandardDescriptors();

} // namespace corvanel::cli
