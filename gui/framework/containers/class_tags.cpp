#include "gui/framework/containers/class_tags.h"

CLASS_TAG VerticalListContainerTag = "CVerticalListContainer";
CLASS_TAG HorizontalListContainerTag = "CHorizontalListContainer";
CLASS_TAG TreeNodeContainerTag = "CTreeNodeContainer";
CLASS_TAG PageContainerTag = "CPageContainer";
CLASS_TAG SetupPageContainerTag = "CZorvSetupPageContainer";
