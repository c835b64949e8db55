/*
 * Passes the parsed options to the shared batch plan: -o and -f pick the format, and inputs, -o,
 * -d and --force make up the batch request.
 */
#include "cli/OptionsPlan.h"

namespace corvanel::cli {

TOutputFormat ChooseOutputFormat(const TCliOptions& options, const TEncoderCatalogue& catalogue) {
    return corvanel::ChooseOutputFormat(options.Output, options.Format, catalogue);
}

std::vector<TPlannedFile> PlanBatch(const TCliOptions& options, std::string_view extension) {
    return corvanel::PlanBatch(
        TBatchRequest{options.Inputs, options.Output, options.OutDir, options.Force}, extension);
}

} // namespace corvanel::cli
