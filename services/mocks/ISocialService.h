#pragma once
// Sharing to social networks. Nothing implements it in this build. `path` is an image file path, `url`
// a link to share.

#include <string>

namespace Qarn {

class ISocialService {
public:
    virtual ~ISocialService() = default;
    virtual void ShareImage(const std::string& message, const std::string& path) = 0;
    virtual void ShareImageFacebook(const std::string& message, const std::string& path) = 0;
    virtual void ShareImageTwitter(const std::string& message, const std::string& path) = 0;
    virtual void ShareScreenShot(const std::string& message) = 0;
    virtual void ShareScreenShotFacebook(const std::string& message) = 0;
    virtual void ShareScreenShotTwitter(const std::string& message) = 0;
    virtual void ShareSocial(const std::string& title, const std::string& content,
                             const std::string& url) = 0;
    virtual void ShareSocialFacebook(const std::string& title, const std::string& content,
                                     const std::string& url) = 0;
    virtual void ShareSocialTwitter(const std::string& title, const std::string& content,
                                    const std::string& url) = 0;
};

}  // namespace Qarn
