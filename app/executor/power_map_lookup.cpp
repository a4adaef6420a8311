// The analog power map lookup: a requested power in percent becomes the analog value of
// the map entry whose power range holds it, for both analog outputs at once.
#include "app/executor/cutter.h"
#include "app/params/para_store.h"

namespace {

// Each frequency row holds 30 entries: 0..14 for output 1, 15..29 for output 2.
constexpr int kRowEntries = 30;
constexpr int kGroupEntries = 15;

int RowOfFrequency(int kHz) {
    if (kHz <= 0) return 4;
    if (kHz <= 500) return 0;
    if (kHz <= 1000) return 1;
    if (kHz <= 1500) return 2;
    if (kHz <= 2000) return 3;
    return 4;
}

// Within a group the breakpoints fall: entry k covers [MapPower(k), MapPower(k - 1)); the
// first entry covers every power from its breakpoint less 0.1 upwards.
bool FindEntry(const CPowerMapTables& map, int first, double power, double& analog) {
    if (power >= map.MapPower[first].Get() - 0.1) {
        analog = map.Analog[first].Get();
        return true;
    }
    for (int n = first + 1; n < first + kGroupEntries; ++n) {
        if (map.MapPower[n - 1].Get() > power && power >= map.MapPower[n].Get()) {
            analog = map.Analog[n].Get();
            return true;
        }
    }
    return false;
}

}  // namespace

void DVCutter::LookupPowerMap(int kHz, double power1, double power2, double* analog1, double* analog2) {
    const CPowerMapTables& map = m_settings.PowerMapTables;
    const int base = RowOfFrequency(kHz) * kRowEntries;
    double value = 0;
    if (analog1 && FindEntry(map, base, power1, value)) *analog1 = value;
    if (analog2 && FindEntry(map, base + kGroupEntries, power2, value)) *analog2 = value;
}
