#include "sim/board/fan_settings.h"

#include "sim/board/board_layout.h"

namespace sim {

namespace {

// A slot's defaults: automatic control, the Standard profile, and a Manual
// curve of 35/50/70 degrees (PWM duties 40/60/100 percent, DC 60/75/100).
constexpr uint8_t kSlotDefaults[kWirlSlotSize] = {
    1, 0, 0, 0,  // mode, profile, not used
    0,           // no lower speed limit
    70, 100,     // upper temperature, maximum duty
    50, 50,      // middle temperature: PWM, DC
    60, 75,      // middle duty
    35, 35,      // lower temperature
    40, 60,      // lower duty
    0,  0, 0,    // fan stop, not used
};
// The standard curves: five temperatures and the duties of points 0-3.
constexpr uint8_t kPwmStandard[9] = {30, 60, 70, 75, 80, 51, 153, 204, 230};
constexpr uint8_t kDcStandard[9] = {35, 60, 70, 75, 80, 153, 178, 204, 230};
constexpr uint8_t kProfileOffset = 5;

const char16_t *const kFanNames[4] = {u"CPU Fan", u"CHA1 Fan", u"CHA2 Fan", u"CHA3 Fan"};

Item WirlOneOf(std::u16string prompt, std::u16string help, uint16_t offset, std::vector<Choice> choices) {
  Item i;
  i.kind = ItemKind::OneOf;
  i.prompt = std::move(prompt);
  i.help = std::move(help);
  i.var = var::kWirl;
  i.offset = offset;
  i.choices = std::move(choices);
  i.std_default = i.mfg_default = WirlDefaults().at(offset);
  return i;
}

Item WirlNumber(std::u16string prompt, std::u16string help, uint16_t offset, uint64_t max) {
  Item i;
  i.kind = ItemKind::Numeric;
  i.prompt = std::move(prompt);
  i.help = std::move(help);
  i.var = var::kWirl;
  i.offset = offset;
  i.min = 0;
  i.max = max;
  i.step = 1;
  i.std_default = i.mfg_default = WirlDefaults().at(offset);
  return i;
}

}  // namespace

std::vector<uint8_t> WirlDefaults() {
  std::vector<uint8_t> wirl;
  for (int slot = 0; slot < 5; ++slot) wirl.insert(wirl.end(), std::begin(kSlotDefaults), std::end(kSlotDefaults));
  return wirl;
}

std::vector<uint8_t> WirlConfigDefaults() {
  std::vector<uint8_t> config;
  for (int slot = 0; slot < 5; ++slot) {
    config.insert(config.end(), std::begin(kPwmStandard), std::end(kPwmStandard));
    config.insert(config.end(), std::begin(kDcStandard), std::end(kDcStandard));
  }
  config.resize(kWirlConfigSize, kProfileOffset);  // the Turbo and Silent offsets
  return config;
}

Form HardwareMonitorForm() {
  Form form{kHardwareMonitorForm, u"Hardware Monitor", {}};
  Item title;
  title.kind = ItemKind::Subtitle;
  title.prompt = u"Fan Control (F6: fan tuning)";
  form.items.push_back(title);
  for (uint16_t fan = 0; fan < 4; ++fan) {
    const std::u16string name = kFanNames[fan];
    const uint16_t at = static_cast<uint16_t>(kWirlSlotSize * fan);
    form.items.push_back(WirlOneOf(name + u" Control", u"How the fan header is controlled", at + 0,
                                   {{u"Full Speed", 0}, {u"Auto", 1}, {u"DC Mode", 2}, {u"PWM Mode", 3}}));
    form.items.push_back(WirlOneOf(name + u" Profile", u"The fan curve in use", at + 1,
                                   {{u"Standard", 0}, {u"Silent", 1}, {u"Turbo", 2}, {u"Manual", 3}}));
    form.items.push_back(WirlNumber(name + u" Upper Temperature", u"Manual curve: upper point, degrees C", at + 5, 75));
    form.items.push_back(WirlNumber(name + u" Maximum Duty", u"Manual curve: upper point, percent", at + 6, 100));
    form.items.push_back(WirlNumber(name + u" Middle Temperature", u"Manual curve (PWM): middle point, degrees C", at + 7, 100));
    form.items.push_back(WirlNumber(name + u" Middle Duty", u"Manual curve (PWM): middle point, percent", at + 9, 100));
    form.items.push_back(WirlNumber(name + u" Lower Temperature", u"Manual curve (PWM): lower point, degrees C", at + 11, 100));
    form.items.push_back(WirlNumber(name + u" Lower Duty", u"Manual curve (PWM): lower point, percent", at + 13, 100));
  }
  return form;
}

}  // namespace sim
