// Private to the library: a zone as the zone database's compiled files
// (TZif, versions 1 to 4) describe it, or as a POSIX TZ string alone.
#ifndef MF_TIME_ZONE_FILE_H
#define MF_TIME_ZONE_FILE_H

#include "time/zone.h"
#include "time/zone_rules.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace mf {

// Offsets changing at listed UTC seconds, then following rules, as the C
// library reads such a file: before the first change the first type
// without summer time holds; from the last change on the rules, when the
// file has them, else the last change's offset.
class RuleZone final : public Zone {
public:
    int32_t offsetAt(int64_t utcSeconds) const override;
    int offsetsWithin(int64_t from, int64_t to, int32_t *offsets) const override;

    // None for bytes that are no such file, one with leap seconds, or one
    // whose rules this reader does not know.
    static std::unique_ptr<RuleZone> fromFile(std::string_view bytes);
    static std::unique_ptr<RuleZone> fromRules(const YearRules &rules);

private:
    std::vector<int64_t> changes_;
    std::vector<int32_t> offsetAfter_; // one per change
    int32_t offsetBefore_ = 0;
    std::optional<YearRules> rules_;
};

} // namespace mf

#endif
