#pragma once
// Video presentation: the form "Videosform".
#include "app/vform.h"

class TVideosform : public VForm {
  public:
    explicit TVideosform(QWidget *parent = nullptr);
};
