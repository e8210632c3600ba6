#include "bootflow_fixture.h"

#include <cstring>

#include "platform/run_end.h"

namespace bootflow_test {

Recorder *gRecorder = nullptr;

void Recorder::Add(const std::string &entry) {
  log.push_back(entry);
  if (stop_on.empty() || entry != stop_on) return;
  int seen = 0;
  for (const std::string &e : log) seen += e == stop_on;
  if (seen < stop_occurrence) return;
  post_status_at_stop = PostStatus;
  setup_request_at_stop = EnterSetupRequest;
  // The board is reset here: the run ends.
  host::Platform::Current().SystemTable()->RuntimeServices->ResetSystem(EfiResetCold, EFI_SUCCESS, 0, nullptr);
}

namespace {

struct NamedEvent {
  EFI_GUID guid;
  const char *name;
};
const NamedEvent kNamedEvents[] = {
    {CMOS_CHECKED_EVENT_GUID, "cmos"},
    {POST_WAIT_START_EVENT_GUID, "wait-start"},
    {POST_WAIT_END_EVENT_GUID, "wait-end"},
    {SETUP_RETURNED_EVENT_GUID, "setup"},
    {FIRST_BOOT_RETURNED_EVENT_GUID, "first-returned"},
    {REMOVABLE_MEDIA_TRIED_EVENT_GUID, "removable"},
};

VOID EFIAPI OnNamedEvent(EFI_EVENT Event, VOID *Context) {
  const NamedEvent *e = static_cast<const NamedEvent *>(Context);
  uint64_t now = host::Platform::Current().clock().Now();
  if (std::memcmp(&e->guid, &POST_WAIT_START_EVENT_GUID, sizeof(EFI_GUID)) == 0) gRecorder->wait_start_ns = now;
  if (std::memcmp(&e->guid, &POST_WAIT_END_EVENT_GUID, sizeof(EFI_GUID)) == 0) gRecorder->wait_end_ns = now;
  gRecorder->Add(e->name);
}

template <int N>
EFI_STATUS EFIAPI FailingImage(EFI_HANDLE, EFI_SYSTEM_TABLE *) {
  gRecorder->Add("boot:" + std::to_string(N));
  return EFI_LOAD_ERROR;
}

// One round of the post wait takes 100 ms; a scripted setup key arrives.
void PostLoopRound() {
  host::Platform &p = host::Platform::Current();
  p.clock().Advance(100'000'000);
  if (gRecorder->setup_key_at_ns && p.clock().Now() >= *gRecorder->setup_key_at_ns) EnterSetupRequest = 1;
}

}  // namespace

void BootFlowTest::SetUp() { gRecorder = &recorder; }

void BootFlowTest::TearDown() {
  gHookTable = HOOK_TABLE;
  FreeBootOptionLists();
  gRecorder = nullptr;
  host::PlatformProtocolLog().clear();
}

void BootFlowTest::Build(const host::MachineOptions &options) {
  machine = std::make_unique<host::Machine>(options);
  EFI_HANDLE handle = nullptr;
  ASSERT_EQ(collation.Install(machine->BootServices(), &handle), EFI_SUCCESS);
  EFI_BOOT_SERVICES *bs = machine->BootServices();
  for (const NamedEvent &e : kNamedEvents) {
    EFI_EVENT event = nullptr;
    ASSERT_EQ(bs->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, OnNamedEvent, const_cast<NamedEvent *>(&e), &event), EFI_SUCCESS);
    VOID *registration = nullptr;
    EFI_GUID guid = e.guid;
    ASSERT_EQ(bs->RegisterProtocolNotify(&guid, event, &registration), EFI_SUCCESS);
  }
  for (const HOOK_RECORD *r = HOOK_TABLE;; ++r) {
    HOOK_RECORD copy = *r;
    if (copy.Id == HOOK_POST_LOOP && copy.Role == HOOK_RECORD_HANDLER) copy.Routine = HOOK_HANDLER(PostLoopRound);
    hook_table.push_back(copy);
    if (r->Id == 0) break;
  }
  Put(u"PlatformLang", {'e', 'n', '-', 'U', 'S', 0});
}

EFI_STATUS BootFlowTest::Start() {
  if (machine == nullptr) Build();
  EFI_STATUS status = machine->StartDriver(SetupDriverEntry, testcommon::DriverImageWith(Board()));
  gHookTable = hook_table.data();
  return status;
}

std::optional<Bytes> BootFlowTest::Get(const std::u16string &name, const EFI_GUID &guid) {
  const host::Variable *v = Store().Find(name, guid);
  if (v == nullptr) return std::nullopt;
  return v->data;
}

void BootFlowTest::PutFailingOptions(uint32_t inactive_mask, bool first_is_bbs) {
  EFI_IMAGE_ENTRY_POINT entries[] = {FailingImage<1>, FailingImage<2>, FailingImage<3>};
  for (uint16_t n = 1; n <= 3; ++n) {
    uint32_t attributes = (inactive_mask & (1u << n)) ? 0 : LOAD_OPTION_ACTIVE;
    host::DevicePath path = (n == 1 && first_is_bbs) ? BbsPath() : OptionPath(n);
    Put(BootName(n), LoadOption(attributes, u"Option " + std::u16string(1, char16_t(u'0' + n)), path));
    host::HostImage image;
    image.name = "option" + std::to_string(n);
    image.entry = entries[n - 1];
    machine->platform().images().RegisterByPath(path.get(), image);
  }
}

std::optional<EFI_STATUS> BootFlowTest::RunSlot0() {
  POST_MANAGER_PROTOCOL *pm = nullptr;
  EFI_GUID guid = POST_MANAGER_PROTOCOL_GUID;
  EXPECT_EQ(machine->BootServices()->LocateProtocol(&guid, nullptr, reinterpret_cast<VOID **>(&pm)), EFI_SUCCESS);
  if (pm == nullptr) return std::nullopt;
  try {
    return pm->RunBootFlow();
  } catch (const host::RunEnded &) {
    return std::nullopt;
  }
}

}  // namespace bootflow_test
