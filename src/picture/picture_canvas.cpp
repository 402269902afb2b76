#include "picture/picture_canvas.h"
