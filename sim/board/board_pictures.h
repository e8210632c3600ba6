// The board's pictures for the graphical setup: the backgrounds, buttons
// and icons that the front end's pages name by image id in its image
// package (interfaces/board/front_end_pictures.h), drawn when the board
// starts: gradients, framed tiles with a pictogram and a short label in the
// board's font.
#pragma once

#include "platform/devices/image_resource/image_resource.h"

namespace sim {

void AddBoardPictures(host::ImageResource &resource);

}  // namespace sim
