#pragma once
// The batch plan (batch/BatchPlan.h) for the command line's options: -o and -f choose the
// format, -o, -d and --force place the outputs.
//
// Paths and texts are UTF-8. Threads: any; reads the file system only.
#include "batch/BatchPlan.h"
#include "cli/CliOptions.h"

namespace corvanel::cli {

TOutputFormat ChooseOutputFormat(const TCliOptions& options, const TEncoderCatalogue& catalogue);
std::vector<TPlannedFile> PlanBatch(const TCliOptions& options, std::string_view extension);

} // namespace corvanel::cli
