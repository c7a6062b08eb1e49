#pragma once
// Colours a scanned model from the photographs the scanner's own cameras
// took. Each registered image is a picture file with the camera that took it
// and the scanner's axis position at that moment; every facet takes its
// patch from the image whose camera saw it most frontally, the patches are
// packed in columns into one RGBA atlas, and the facets get texture
// coordinates into it. The atlas becomes the model's only texture.
//
// Execute answers 0, or -1 with "OModel = nil", "cannot work on point
// clouds" or "not enough texture memory" (the atlas laid out so far is still
// handed over). Pictures that cannot be read give no patch and a note in
// MessageText after a successful run.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/operations/OperationComponentUnit.h"

class IScannerCalibration;
class TPicture;
class TStream;
class TTextureHandler;

// One photograph with the camera and axis position it was taken at.
class TvoRegistratedTextureImage : public TVirtualPersistent {
  WB_CLASS(TvoRegistratedTextureImage, TVirtualPersistent)
  TvoRegistratedTextureImage() = default;

  TvoRegistratedTextureImage* GetNext() const { return next_; }
  TvoRegistratedTextureImage* GetPrev() const { return prev_; }

  std::string FileName;
  // The rotation-axis angle at the time of the picture, radians.
  float Rotation = 0;
  // The linear-axis position at that time, model units.
  float Position = 0;
  // The camera's index in the calibration.
  int32_t Camera = 0;
  // The light's index (for the light and reflectance forms).
  int32_t Light = 0;

  static void DeclareProperties(TPropertyTable<TvoRegistratedTextureImage>& p) {
    WB_PROPERTY_RO(Next);
    WB_PROPERTY_RO(Prev);
    WB_FIELD(FileName);
    WB_FIELD(Rotation);
    WB_FIELD(Position);
    WB_FIELD(Camera);
    WB_FIELD(Light);
  }

 private:
  friend class TvoRegistratedTextureList;
  TvoRegistratedTextureImage* next_ = nullptr;
  TvoRegistratedTextureImage* prev_ = nullptr;
};

// The registered images in order; owns them.
class TvoRegistratedTextureList : public TVirtualPersistent {
  WB_CLASS(TvoRegistratedTextureList, TVirtualPersistent)
  TvoRegistratedTextureList() = default;
  ~TvoRegistratedTextureList() override;
  TvoRegistratedTextureList(const TvoRegistratedTextureList&) = delete;
  TvoRegistratedTextureList& operator=(const TvoRegistratedTextureList&) = delete;

  int32_t GetCount() const { return count_; }
  TvoRegistratedTextureImage* GetFirst() const { return first_; }
  TvoRegistratedTextureImage* GetLast() const { return last_; }

  // Appends Image and takes it over.
  void Add(TvoRegistratedTextureImage* Image);
  // Unlinks and frees the image at the zero-based index; nothing out of range.
  void Delete(int32_t Index);
  // The image at the zero-based index, nil out of range.
  TvoRegistratedTextureImage* Items(int32_t Index) const;
  void Clear();

  static void DeclareProperties(TPropertyTable<TvoRegistratedTextureList>& p) {
    WB_PROPERTY_RO(Count);
    WB_PROPERTY_RO(First);
    WB_PROPERTY_RO(Last);
  }

 private:
  TvoRegistratedTextureImage* first_ = nullptr;
  TvoRegistratedTextureImage* last_ = nullptr;
  int32_t count_ = 0;
};

// The pictures of one run, each file read once: names are compared without
// regard to letter case. A file that is missing or cannot be read gives nil
// (a damaged one also a note in Failures()).
class TvoRegistratedTextureImageLoader {
 public:
  TvoRegistratedTextureImageLoader();
  ~TvoRegistratedTextureImageLoader();
  TvoRegistratedTextureImageLoader(const TvoRegistratedTextureImageLoader&) = delete;
  TvoRegistratedTextureImageLoader& operator=(const TvoRegistratedTextureImageLoader&) = delete;

  // A 24-bit picture, owned by the loader.
  const TPicture* GetImage(const std::string& FileName);
  // How many files were read from disk (not counting repeats).
  int32_t LoadCount() const { return loads_; }
  const std::vector<std::string>& Failures() const { return failures_; }

 private:
  struct TItem;
  std::vector<std::unique_ptr<TItem>> items_;
  std::vector<std::string> failures_;
  int32_t loads_ = 0;
};

// The per-facet choice during a run.
struct TvoBestCameraMatch {
  float Score = 1.0f;
  TvoRegistratedTextureImage* Image = nullptr;
};

class TvoTextureProjectionComponentA : public TOperationComponent {
  WB_CLASS(TvoTextureProjectionComponentA, TOperationComponent)
  TvoTextureProjectionComponentA();
  ~TvoTextureProjectionComponentA() override;
  TvoTextureProjectionComponentA(const TvoTextureProjectionComponentA&) = delete;
  TvoTextureProjectionComponentA& operator=(const TvoTextureProjectionComponentA&) = delete;

  int32_t Execute() override;
  bool CanExecute() const override { return true; }

  TvoRegistratedTextureList* GetList() const { return list_.get(); }
  const std::string& GetCalibrationFile() const { return calibrationFile_; }
  // Stores the name and loads the calibration when the file exists; a
  // calibration that fails to load or is not valid is dropped.
  void SetCalibrationFile(const std::string& Value);
  // The calibration loaded, nil when none.
  IScannerCalibration* Calibration() const { return calibration_.get(); }

  int32_t TextureWidth = 1024;
  int32_t TextureHeight = 1024;
  // Atlas pixels per image pixel.
  float TextureScale = 1.0f;
  // Receives the atlas; not owned. Nil: the facets get coordinates only.
  TTextureHandler* TextureHandler = nullptr;

  // The component's data as the Set Texture form's record stores it: the
  // progress range, Selection, the message, the calibration file, the atlas
  // size and the registered images (file name, rotation, position, camera).
  void SaveToStream(TStream& Stream) const;
  // Reads what SaveToStream wrote; raises EReadError for data that is cut
  // short or holds an impossible image count, and then changes nothing.
  void LoadFromStream(TStream& Stream);

  static void DeclareProperties(TPropertyTable<TvoTextureProjectionComponentA>& p) {
    WB_PROPERTY(CalibrationFile);
    WB_FIELD(TextureWidth);
    WB_FIELD(TextureHeight);
    WB_FIELD(TextureScale);
  }

 private:
  void ChooseImages(TSysModel& Model, std::vector<TvoBestCameraMatch>& Matches) const;
  // Answers false when the patches did not fit.
  bool PackAtlas(TSysModel& Model, std::vector<TvoBestCameraMatch>& Matches, std::vector<uint8_t>& Atlas,
                 TvoRegistratedTextureImageLoader& Loader) const;

  std::unique_ptr<TvoRegistratedTextureList> list_;
  std::string calibrationFile_;
  std::unique_ptr<IScannerCalibration> calibration_;
};
