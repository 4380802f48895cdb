#pragma once
// Sending data over the study's web site: the form "internetform" ("Send data").
#include "app/vform.h"

class QTextBrowser;
class QPushButton;

class Tinternetform : public VForm {
    Q_OBJECT
  public:
    explicit Tinternetform(QWidget *parent = nullptr);

    QTextBrowser *WebBrowser1; // shows the site's address; the site opens in the system browser
    QPushButton *OpenSiteB;    // "Open the study's web site"
    QPushButton *CloseB;       // "Close"
    // The study's web site (setting "web/senddata").
    static QString siteAddress();

  protected:
    void FormShow() override;
};
