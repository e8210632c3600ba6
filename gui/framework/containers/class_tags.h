// The class tags of the containers: a container finds its enclosing list,
// its parent tree node or its tab bar by the tag of the owner.
#pragma once

#include "gui/framework/widget.h"

extern CLASS_TAG VerticalListContainerTag;
extern CLASS_TAG HorizontalListContainerTag;
extern CLASS_TAG TreeNodeContainerTag;
extern CLASS_TAG PageContainerTag;
extern CLASS_TAG SetupPageContainerTag;
