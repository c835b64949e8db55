#pragma once
// An export's output is written under a temporary name in the target's own folder and moved
// into place only when it is done, so that no reader ever sees half a file under the real
// name, and two runs aiming at one name cannot both write it: without replacing, the second
// one to finish finds the name taken and fails with "exists" (the move itself refuses, so
// there is no gap between a check and the creation).
//
// Outputs that are not ordinary files (standard output, a pipe, a device) are written where
// they are. The temporary name keeps the target's extension last (encoders choose their
// format by it) and starts with a dot (a batch's wildcard does not pick it up).
//
// Paths UTF-8. Threads: any; each run its own object.
#include <string>

namespace corvanel {

enum class TPlaceOutcome { Placed, Exists, Failed };

class TOutputPlacement {
  public:
    // For the target path the user chose (Edit2); "-" and the standard output's name are
    // written where they are.
    explicit TOutputPlacement(std::string target);
    // Removes the temporary file unless it was placed.
    ~TOutputPlacement();
    TOutputPlacement(const TOutputPlacement&) = delete;
    TOutputPlacement& operator=(const TOutputPlacement&) = delete;

    // Where the encoder writes: the temporary name, or the target itself.
    const std::string& WritePath() const { return FWritePath; }
    bool Temporary() const { return FWritePath != FTarget; }

    // Whether the encoder left a file with data at WritePath (always true when the target is
    // written where it is).
    bool Written() const;

    // Moves the finished file to the target: over an existing one only when `replace`.
    // Reason holds the system's words on Failed.
    TPlaceOutcome Place(bool replace, std::string& reason);
    // The output failed: its temporary file goes.
    void Discard();

  private:
    std::string FTarget;
    std::string FWritePath;
    bool FDone = false;
};

} // namespace corvanel
