// The driver started on the host machine with every console already there:
// its package list, its protocols on one handle, the post-screen start and
// the post input preparation inside the entry, and the clean-up.
#include "entry_fixture.h"

#include "engine/engine_globals.h"
#include "engine/session/form_browser.h"
#include "engine/platform_libs.h"
#include "engine/refresh_events.h"
#include "engine/store/variable_cache.h"
#include "post/screen/boot_logo.h"
#include "post/services/post_keys.h"
#include "post/services/post_manager.h"
#include "post/screen/post_screen.h"
#include "uefi/protocols/console_control.h"

namespace entry_test {
namespace {

TEST_F(EntryTest, StartsWithItsPackageListAndProtocolsOnOneHandle) {
  Build();
  EFI_FORM_BROWSER2_PROTOCOL *foreign = machine->foreign_form_browser()->Protocol();
  ASSERT_EQ(Start(), EFI_SUCCESS);

  // The driver's own nine string packages are in the HII database.
  ASSERT_NE(EngineHiiHandle, nullptr);
  const host::HiiDatabase::PackageList *list = machine->hii_database()->Find(EngineHiiHandle);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->packages.size(), 9u);
  for (const auto &package : list->packages) EXPECT_EQ(package->type, EFI_HII_PACKAGE_STRINGS);

  // Post manager, the engine's Form Browser 2 and the boot logo on one handle;
  // the other driver's browser is gone.
  ASSERT_NE(PostManagerHandle, nullptr);
  EXPECT_EQ(db().InterfaceOf(PostManagerHandle, POST_MANAGER_PROTOCOL_GUID), &PostManagerProtocol);
  EXPECT_EQ(db().InterfaceOf(PostManagerHandle, EFI_FORM_BROWSER2_PROTOCOL_GUID), &EngineFormBrowser2);
  EXPECT_EQ(db().InterfaceOf(PostManagerHandle, BOOT_LOGO_PROTOCOL_GUID), &BootLogoProtocol);
  EXPECT_EQ(db().HandlesWith(EFI_FORM_BROWSER2_PROTOCOL_GUID), std::vector<EFI_HANDLE>{PostManagerHandle});
  EXPECT_EQ(db().FindInterface(EFI_FORM_BROWSER2_PROTOCOL_GUID, foreign), nullptr);

  // Every console counted; the post screen started and the input prepared
  // during the entry, once each.
  EXPECT_EQ(ConsolesPresent, CONSOLE_GRAPHICS_OUTPUT | CONSOLE_CONTROL | CONSOLE_TEXT_INPUT | CONSOLE_TEXT_OUTPUT);
  EXPECT_EQ(ConsoleControl, machine->console_control()->Protocol());
  EXPECT_EQ(GraphicsOutput, machine->graphics_output()->Protocol());
  EXPECT_EQ(ClearScreens(), kPostScreenClears);
  EXPECT_EQ(PostInputPrepared, 1);
  ASSERT_NE(PostKeyTimerEvent, nullptr);
  EXPECT_TRUE(machine->platform().events().IsTimerArmed(PostKeyTimerEvent));
  EXPECT_EQ(PostStatus, POST_STATUS_TEXT_SCREEN);
  EXPECT_EQ(gEngineST->ConsoleInHandle, gEngineST->ConsoleOutHandle);

  // The engine's and the library's tables are the image's.
  EXPECT_EQ(gEngineImageHandle, machine->DriverImage());
  EXPECT_EQ(gEngineST, machine->SystemTable());
  EXPECT_EQ(gEngineBS, machine->BootServices());
  EXPECT_EQ(gEngineRT, machine->SystemTable()->RuntimeServices);
  EXPECT_EQ(PlatformLibsConstructed, PLATFORM_LIBS_ALL);
  EXPECT_EQ(PlatformLibsDestructed, 0u);
  EXPECT_TRUE(machine->platform().images().IsImage(machine->DriverImage()));
}

TEST_F(EntryTest, DefaultTitleTokensAreForcedAndTheWorkingCacheBuilt) {
  ASSERT_EQ(Start(), EFI_SUCCESS);
  ASSERT_NE(gScreenStrings, nullptr);
  EXPECT_EQ(gScreenStrings->TitleToken, 3);
  EXPECT_EQ(gScreenStrings->SubtitleToken, 4);
  EXPECT_EQ(gScreenStrings->SpareToken, 22);
  EXPECT_NE(gVariableCache, nullptr);
  EXPECT_EQ(gVariableCacheCount, GetVariableCount());
}

TEST_F(EntryTest, PostManagerTableHasTheBootLogoMemberAndThePostStatus) {
  ASSERT_EQ(Start(), EFI_SUCCESS);
  auto *pm = static_cast<POST_MANAGER_PROTOCOL *>(db().InterfaceOf(PostManagerHandle, POST_MANAGER_PROTOCOL_GUID));
  ASSERT_NE(pm, nullptr);
  EXPECT_EQ(pm->InvalidateBootLogo, BootLogoProtocol.InvalidateBootLogo);
  EXPECT_EQ(pm->InvalidateBootLogo(), EFI_SUCCESS);
  PostStatus = POST_STATUS_BOOTING;
  EXPECT_EQ(pm->GetPostStatus(), 7u);
}

TEST_F(EntryTest, StartsWithoutStatusCodesOrPlatformFaults) {
  // Nothing in the start-up reports progress or errors.
  ASSERT_EQ(Start(), EFI_SUCCESS);
  EXPECT_TRUE(machine->status_code()->Reports().empty());
  EXPECT_TRUE(machine->platform().faults().Empty()) << machine->platform().faults().Text();
}

// --- clean-up ----------------------------------------------------------

int g_refresh_reads = 0;
VOID EFIAPI ReadRefreshContext(EFI_EVENT, VOID *Context) { g_refresh_reads += *static_cast<int *>(Context); }

TEST_F(EntryTest, CleanupKeepsTheContextOfAnEventThatDoesNotClose) {
  ASSERT_EQ(Start(), EFI_SUCCESS);
  EFI_BOOT_SERVICES *bs = machine->BootServices();
  host::Platform &p = machine->platform();

  // Three refresh events, each with a pool context.
  ASSERT_EQ(bs->AllocatePool(EfiBootServicesData, 3 * sizeof(REFRESH_EVENT), reinterpret_cast<VOID **>(&RefreshEventList)), EFI_SUCCESS);
  RefreshEventCount = 3;
  for (int i = 0; i < 3; ++i) {
    int *context = nullptr;
    ASSERT_EQ(bs->AllocatePool(EfiBootServicesData, sizeof(int), reinterpret_cast<VOID **>(&context)), EFI_SUCCESS);
    *context = 1 << i;
    RefreshEventList[i].Context = context;
    ASSERT_EQ(bs->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, ReadRefreshContext, context, &RefreshEventList[i].Event), EFI_SUCCESS);
  }
  EFI_EVENT stuck = RefreshEventList[0].Event;
  VOID *stuck_context = RefreshEventList[0].Context;
  VOID *freed_context = RefreshEventList[1].Context;
  p.events().InjectCloseFailure(EFI_DEVICE_ERROR, 1);

  EXPECT_EQ(CleanupSetupEngine(EFI_ABORTED), EFI_ABORTED);

  ASSERT_EQ(RefreshEventCount, 1u);
  EXPECT_EQ(RefreshEventList[0].Event, stuck);
  EXPECT_EQ(RefreshEventList[0].Context, stuck_context);
  EXPECT_TRUE(p.pool().Owns(stuck_context));
  EXPECT_FALSE(p.pool().Owns(freed_context));
  EXPECT_TRUE(p.events().IsOpen(stuck));
  // The event that stayed open still reads a live context.
  g_refresh_reads = 0;
  ASSERT_EQ(bs->SignalEvent(stuck), EFI_SUCCESS);
  EXPECT_EQ(g_refresh_reads, 1);
  // A later clean-up that closes it releases the rest.
  EXPECT_EQ(CleanupSetupEngine(EFI_SUCCESS), EFI_SUCCESS);
  EXPECT_EQ(RefreshEventCount, 0u);
  EXPECT_EQ(RefreshEventList, nullptr);
  EXPECT_FALSE(p.pool().Owns(stuck_context));
}

TEST_F(EntryTest, CleanupReleasesTheWorkingCacheResetsTheConsoleAndReturnsItsArgument) {
  ASSERT_EQ(Start(), EFI_SUCCESS);
  ASSERT_NE(gVariableCache, nullptr);
  host::TextOutput &out = *machine->text_output();
  out.ClearCalls();
  EXPECT_EQ(CleanupSetupEngine(EFI_NOT_FOUND), EFI_NOT_FOUND);
  EXPECT_EQ(gVariableCache, nullptr);
  EXPECT_EQ(gVariableCacheCount, 0u);
  ASSERT_EQ(out.Calls().size(), 3u);
  EXPECT_EQ(out.Calls()[0].kind, host::TextOutputCall::kReset);
  EXPECT_EQ(out.Calls()[0].arg0, 0u);
  EXPECT_EQ(out.Calls()[1].kind, host::TextOutputCall::kClearScreen);
  EXPECT_EQ(out.Calls()[2].kind, host::TextOutputCall::kEnableCursor);
  EXPECT_EQ(out.Calls()[2].arg0, 0u);
  // The setup data and the installed protocols stay.
  EXPECT_NE(gSetupData, nullptr);
  EXPECT_NE(db().InterfaceOf(PostManagerHandle, POST_MANAGER_PROTOCOL_GUID), nullptr);
  // Nothing to release a second time.
  EXPECT_EQ(CleanupSetupEngine(EFI_SUCCESS), EFI_SUCCESS);
}

TEST_F(EntryTest, CleanupWithoutConsoleOutputOnlyReleases) {
  host::MachineOptions options;
  options.text_output = false;
  Build(options);
  ASSERT_EQ(Start(), EFI_SUCCESS);
  EXPECT_EQ(CleanupSetupEngine(EFI_SUCCESS), EFI_SUCCESS);
  EXPECT_EQ(gVariableCache, nullptr);
}

}  // namespace
}  // namespace entry_test
