// libFuzzer target: the fan records as LoadFanData builds them from the five
// setup variables ("Wirl", "WirlConfig", "FanCalibrateData",
// "FanCalibrateFlag", "SetupHWMFeatures") and the CPU fan's temperature
// offset: any size and content is read without a read past the data, and
// every fan's Manual curve comes out in order and convertible to the chart.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_host.h"
#include "gui/framework/controls/fan_curve_chart.h"
#include "gui/pages/features/fan_page.h"
#include "gui/pages/features/fan_records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzzhost::DriverHost &host = fuzzhost::DriverHost::Get();
  host.Begin();
  std::vector<fuzzhost::Part> parts = fuzzhost::SplitParts(data, size, 6);
  // Each variable in a buffer of exactly its size; a missing part is a
  // missing variable.
  std::vector<std::vector<uint8_t>> vars(5);
  for (size_t i = 0; i < vars.size() && i < parts.size(); ++i) vars[i] = fuzzhost::ToBytes(parts[i]);
  auto at = [&](size_t i) { return i < parts.size() ? vars[i].data() : nullptr; };
  FAN_VARIABLES v{};
  v.Wirl = at(0);
  v.WirlSize = vars[0].size();
  v.WirlConfig = at(1);
  v.WirlConfigSize = vars[1].size();
  v.CalibrateData = at(2);
  v.CalibrateDataSize = vars[2].size();
  v.CalibrateFlag = at(3);
  v.CalibrateFlagSize = vars[3].size();
  v.Features = at(4);
  v.FeaturesSize = vars[4].size();
  v.CpuFanOffset = parts.size() > 5 && !parts[5].empty() ? parts[5][0] : 0;
  BuildFanRecords(&v);
  for (UINT32 id : {14u, 15u, 16u, 17u, 20u}) {
    FanRecord record = *FanLiveRecord(id);
    if (record.FanId != id) fuzzhost::Fail("a fan's record is missing");
    for (UINT32 i = 1; i < FAN_POINTS; ++i)
      if (record.Manual.Temperature[i] < record.Manual.Temperature[i - 1]) fuzzhost::Fail("Manual temperatures out of order");
    if (record.Manual.Temperature[FAN_POINTS - 1] > 75) fuzzhost::Fail("a Manual curve past 75 degrees");
    ConvertFanCurvesToGraph(&record);
    GraphToFanCurve(&record.Manual);
  }
  ReleaseFanData();
  host.End();
  return 0;
}
