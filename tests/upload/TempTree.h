#pragma once

#include <string>
#include <vector>

// A folder tree made for one test below the system's temporary folder, removed afterwards.
// Paths given to its methods are relative to the tree's root.
class TempTree {
public:
    TempTree();
    ~TempTree();
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    const std::string& Root() const { return m_root; }
    std::string Path(const std::string& relative) const { return m_root + "/" + relative; }

    // Each makes the parent folders it needs and returns the full path.
    std::string WriteFile(const std::string& relative, const std::string& content);
    std::string MakeDir(const std::string& relative);
    std::string MakeLink(const std::string& relative, const std::string& target);
    // A real DICOM file (preamble, "DICM", meta header, data set) made with DCMTK's dump2dcm.
    std::string MakeDicom(const std::string& relative, const std::string& patientName = "DOE^JOHN");
    // A DICOMDIR in folder, made with DCMTK's dcmmkdir, naming one image per patient:
    // folder/IMAGES/IM1, IM2, ... in the order given. Returns the DICOMDIR's path.
    std::string MakeDicomDir(const std::string& folder, const std::vector<std::string>& patients);

private:
    std::string m_root;
    int m_nextUid = 0;
};
