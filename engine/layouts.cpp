#include "engine/layouts.h"

#include "engine/listing_text.h"

namespace ledgerly {

void AppendOptionalHeaderLines(ListingBuffer& /*out*/, std::string_view /*P*/,
                               const ListingOptions& /*options*/, Platform& /*platform*/) {}

void ComposeFileLine(ListingBuffer& out, std::string_view F, std::string_view N, std::string_view P,
                     std::string_view /*V*/, const ListingOptions& /*options*/,
                     Platform& /*platform*/) {
  AppendListingText(out, F.substr(P.size()));
  AppendListingText(out, N);
}

}  // namespace ledgerly
