#pragma once
// The movie window of the help: it plays a help slot's movie with the
// desktop's own player.

#include <QWidget>
#include <string>

#include "platform/ObjectRoot.h"

class QFrame;

class THelpForm : public QWidget, public TObject {
  Q_OBJECT
 public:
  explicit THelpForm(QWidget* parent = nullptr);

  // The movie to play: the file itself, else below the program folder.
  std::string FAviFileName;
  QFrame* PanelAvi = nullptr;

  // Hands the movie to the player; nothing, and false, when neither name
  // finds a file.
  bool PlayAvi();
  // The player has finished: the movie is forgotten and the window hidden.
  void MediaNotify();
  // The file PlayAvi would play; empty when there is none.
  std::string MovieFile() const;
};
