// Home page: video reviews load YouTube's player only when the visitor asks for it, and
// long news summaries fold open on request.
(() => {
  'use strict';

  const PLAYER = 'https://www.youtube-nocookie.com/embed/';
  const THUMBS = 'https://i.ytimg.com/vi/';
  // YouTube answers a missing large thumbnail with a 120-pixel grey picture.
  const SMALLEST_REAL_THUMB = 121;

  // The width a review card takes: a third of the screen on a desktop, half on a tablet,
  // all of it on a phone.
  const CARD_SIZES = '(min-width: 992px) 33vw, (min-width: 768px) 50vw, 100vw';

  for (const img of document.querySelectorAll('img[data-yt-thumb]')) {
    const id = img.closest('[data-yt-id]').dataset.ytId;
    const fallback = () => {
      if (img.dataset.fellBack === 'site') return; // even the site's picture failed: leave it
      if (img.dataset.fellBack) {
        // No thumbnail from YouTube: the site's own picture, as a WebP variant for the screen.
        img.dataset.fellBack = 'site';
        if (img.dataset.fallbackSrcset) {
          img.sizes = CARD_SIZES;
          img.srcset = img.dataset.fallbackSrcset;
        }
        img.src = '/images/page4.jpg';
        return;
      }
      img.dataset.fellBack = '1';
      img.src = `${THUMBS}${encodeURIComponent(id)}/hqdefault.jpg`;
    };
    img.addEventListener('error', fallback);
    img.addEventListener('load', () => {
      if (!img.dataset.fellBack && img.naturalWidth < SMALLEST_REAL_THUMB) fallback();
    });
    if (img.complete && img.naturalWidth > 0 && img.naturalWidth < SMALLEST_REAL_THUMB) fallback();
  }

  document.addEventListener('click', (event) => {
    const button = event.target.closest('button[data-yt-id]');
    if (!button) return;
    const frame = document.createElement('iframe');
    frame.src = `${PLAYER}${encodeURIComponent(button.dataset.ytId)}?autoplay=1&rel=0`;
    frame.title = button.dataset.title || 'วิดีโอรีวิว';
    frame.allow = 'accelerometer; autoplay; clipboard-write; encrypted-media; gyroscope; picture-in-picture';
    frame.allowFullscreen = true;
    frame.referrerPolicy = 'strict-origin-when-cross-origin';
    button.replaceWith(frame);
    frame.focus();
  });

  // Show "อ่านเพิ่มเติม" only where the summary is really cut off.
  for (const button of document.querySelectorAll('[data-expand]')) {
    const text = document.getElementById(button.dataset.expand);
    if (!text) continue;
    const update = () => {
      if (text.classList.contains('clamp')) button.hidden = text.scrollHeight <= text.clientHeight + 1;
    };
    update();
    window.addEventListener('resize', update);
    button.addEventListener('click', () => {
      const open = text.classList.toggle('clamp') === false;
      button.setAttribute('aria-expanded', String(open));
      button.textContent = open ? 'ย่อข้อความ' : 'อ่านเพิ่มเติม';
    });
  }
})();
