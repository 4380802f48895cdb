#pragma once
// Today's lesson: the form "Lesson".
#include "app/vform.h"

class TLesson : public VForm {
  public:
    explicit TLesson(QWidget *parent = nullptr);
};
