// The six planar channels between an upmix and the headphone spatialiser.
#pragma once

struct vyn_surround_channels {
  float *left, *right, *centre, *lfe, *leftSurround, *rightSurround;
};
