// The rows of the engine's table of the post-manager protocol: the boot flow
// and the post manager's members.
#include "post/boot/boot_flow.h"
#include "post/screen/boot_logo.h"
#include "post/services/post_manager.h"

POST_MANAGER_PROTOCOL PostManagerProtocol = {
    RunBootFlow,          ShowPostMessage,      ShowPostMessageEx,    DrawPostText,         ShowPostMessageBox,
    SwitchToPostScreen,   SetPostCursor,        GetPostCursor,        StartProgressBar,     StepProgressBar,
    GetPostStatus,        ShowPostInfoBox,      SetPostTextAttribute, ShowPostPopupMenu,    ShowPostMessageBoxEx,
    RunPostProgressBox,   GetPostTextAttribute, ShowPostCallbackMenu, InvalidateBootLogo,
};
