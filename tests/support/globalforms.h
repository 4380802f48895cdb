#pragma once
// The one way tests put forms in place of the program's global form pointers: for
// the life of the object, and the previous pointer back afterwards.
#include "app/forms.h"
#include "data/dbform.h"

#include <memory>

namespace vesk::test {

// Points a global form pointer at an instance it owns.
template <typename T> class GlobalForm {
  public:
    GlobalForm(T *&global, T *instance) : global_(global), previous_(global), form_(instance) {
        global_ = instance;
    }
    ~GlobalForm() { global_ = previous_; }
    GlobalForm(const GlobalForm &) = delete;
    GlobalForm &operator=(const GlobalForm &) = delete;
    T &operator*() const { return *form_; }
    T *operator->() const { return form_.get(); }
    T *get() const { return form_.get(); }

  private:
    T *&global_;
    T *previous_;
    std::unique_ptr<T> form_;
};

// Every form of the program (made once per process, as at start-up), all hidden,
// with a database form of its own over the current program folder's study.
class ProgramForms {
  public:
    ProgramForms();
    ~ProgramForms();
    ProgramForms(const ProgramForms &) = delete;
    ProgramForms &operator=(const ProgramForms &) = delete;
    TDBform &dbform() const { return *dbform_; }

  private:
    static void hideAll(); // keeps the database form this object put in place
    GlobalForm<TDBform> dbform_;
};

} // namespace vesk::test
